// The listener's bookkeeping: the place of what a reader reports, the
// record of each assay file's kept values, and findings held until the
// lines lost with them are counted.
#include <iterator>

#include "check_listener.h"

namespace hostsim::check::detail {

Listener::Listener(const CaseFiles& files, const HostData& host, std::vector<Finding>& findings)
    : files_(files), findings_(findings) {
  for (const Component& c : host.components) comp_ids_.push_back(c.id);
  prop_names_ = {"MOLW", "SPGR", "VPCT"};
  for (const std::string& p : host.properties) prop_names_.push_back(upper(p));
  ncomp_ = comp_ids_.size();
  nprops_ = prop_names_.size();
  seen_.assign((nprops_ + 1) * (ncomp_ + 1), Seen{});
}

Listener::Listener(const Listener& parent, Fork)
    : files_(parent.files_),
      findings_(own_findings_),
      comp_ids_(parent.comp_ids_),
      prop_names_(parent.prop_names_),
      ncomp_(parent.ncomp_),
      nprops_(parent.nprops_),
      sectioned_(parent.sectioned_) {}

// A fork hears only what the assay handlers take: the host's names and
// the form read, with no file read before. Its record of the values seen
// is made when its file begins, in the thread that reads it.
std::unique_ptr<rtx::ReadObserver> Listener::fork_entry() {
  return std::unique_ptr<Listener>(new Listener(*this, Fork{}));
}

// As assay_begun and the calls after it would have left this listener: a
// file read before tells nothing new (its fork's findings are dropped).
void Listener::join_entry(rtx::ReadObserver& fork) {
  Listener& f = static_cast<Listener&>(fork);
  f.flush();
  missing_assays.insert(f.missing_assays.begin(), f.missing_assays.end());
  if (f.read_files_.empty()) return;
  flush();
  quiet_ = false;
  repeat_ = !read_files_.insert(*f.read_files_.begin()).second;
  ++file_number_;
  current_ = nullptr;
  if (repeat_) return;
  for (auto& [name, file] : f.assays) assays.insert_or_assign(name, std::move(file));
  findings_.insert(findings_.end(), std::make_move_iterator(f.findings_.begin()),
                   std::make_move_iterator(f.findings_.end()));
}

// A fork's record of the values seen serves only while its file is read.
void Listener::entry_read(rtx::ReadObserver& fork) {
  std::vector<Seen>().swap(static_cast<Listener&>(fork).seen_);
}

// Both run for every value the readers read: the file's path is looked
// up once per file name.
Place Listener::place(const ReadPlace& at) {
  if (last_path_ == nullptr || last_name_ != at.file) {
    auto it = paths_.find(at.file);
    if (it == paths_.end()) it = paths_.emplace(std::string(at.file), files_.path(at.file)).first;
    last_name_ = it->first;
    last_path_ = &it->second;
  }
  return {*last_path_, static_cast<int>(at.line), static_cast<int>(at.column)};
}

Listener::AssayFile& Listener::file_named(const ReadPlace& at) {
  current_view_ = at.file;
  if (current_ == nullptr || current_name_ != at.file) {
    current_name_ = std::string(at.file);
    current_ = &assays[current_name_];
    if (current_->path.empty()) {
      current_->path = place(at).file;
      current_->ncomp = comp_ids_.size();
      current_->places.assign(static_cast<std::size_t>(kVpctSlot) * (comp_ids_.size() + 1),
                              ValueAt{});
    }
  }
  return *current_;
}

void Listener::flush() {
  if (!pending_) return;
  Finding f = pending_->finding;
  if (pending_->lost > 0)
    f.message += "; " +
                 plural(pending_->lost, "following data line is", "following data lines are") +
                 " lost with it";
  findings_.push_back(std::move(f));
  pending_.reset();
  quiet_ = false;
}

}  // namespace hostsim::check::detail
