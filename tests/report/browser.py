"""A small DevTools-protocol client for headless Chromium over
--remote-debugging-pipe (commands on the browser's descriptor 3, replies and
events on 4; each message is JSON ended by a NUL byte). Standard library
only."""

import fcntl
import json
import os
import select
import shutil
import subprocess
import tempfile
import time


def find_chromium():
    """The headless shell of the Debian package chromium-headless-shell."""
    for path in (os.environ.get('RTX_CHROMIUM'), shutil.which('chromium-headless-shell'),
                 '/usr/lib/chromium/chromium-headless-shell'):
        if path and os.access(path, os.X_OK):
            return path
    return None


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self, binary, timeout=60.0):
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix='rtx-chromium-')
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # Moved to 5..9 so that placing them on 3 and 4 cannot overwrite one
        # with the other (the shell's redirections take one digit).
        to_browser_r = self._high(to_browser_r)
        from_browser_w = self._high(from_browser_w)
        args = [binary, '--remote-debugging-pipe', '--no-sandbox', '--disable-gpu',
                '--no-first-run', '--no-default-browser-check', '--disable-extensions',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-default-apps', '--hide-scrollbars',
                '--user-data-dir=' + self.profile, 'about:blank']
        # The browser expects the pipe on descriptors 3 and 4 exactly.
        script = 'exec "$0" "$@" 3<&%d 4>&%d %d<&- %d>&-' % (
            to_browser_r, from_browser_w, to_browser_r, from_browser_w)
        self.proc = subprocess.Popen(['/bin/sh', '-c', script] + args,
                                     pass_fds=(to_browser_r, from_browser_w),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b''
        self._next_id = 0
        self.events = []

    @staticmethod
    def _high(fd):
        moved = fcntl.fcntl(fd, fcntl.F_DUPFD, 5)
        os.close(fd)
        if moved > 9:
            raise BrowserError('no free descriptor below 10 for the pipe')
        return moved

    def close(self):
        try:
            self.send('Browser.close')
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, deadline):
        while b'\0' not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError('no answer from the browser in time')
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if not ready:
                continue
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise BrowserError('the browser closed its pipe')
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b'\0', 1)
        return json.loads(message)

    def send(self, method, params=None, session=None):
        """Sends a command and returns its result; events met on the way are
        kept in self.events."""
        self._next_id += 1
        message = {'id': self._next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self._to_browser, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + self.timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get('id') == self._next_id:
                if 'error' in reply:
                    raise BrowserError('%s: %s' % (method, reply['error']))
                return reply.get('result', {})
            if 'method' in reply:
                self.events.append(reply)

    def wait_event(self, method, session=None):
        deadline = time.monotonic() + self.timeout
        seen = 0
        while True:
            for event in self.events[seen:]:
                if event['method'] == method and (session is None or event.get('sessionId') == session):
                    return event
            seen = len(self.events)
            self.events.append(self._read_message(deadline))

    def open_page(self, width, height):
        """A new page with its domains enabled; returns its session id."""
        target = self.send('Target.createTarget', {'url': 'about:blank'})['targetId']
        session = self.send('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
        for domain in ('Page', 'Runtime', 'Log', 'Network'):
            self.send(domain + '.enable', session=session)
        self.send('Emulation.setDeviceMetricsOverride',
                  {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False},
                  session=session)
        return session

    def evaluate(self, session, expression):
        result = self.send('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                                'awaitPromise': True}, session=session)
        if 'exceptionDetails' in result:
            raise BrowserError('evaluate: %s' % result['exceptionDetails'])
        return result['result'].get('value')

    def problems(self, session, page_url):
        """Console errors and warnings, uncaught exceptions, log errors and
        every request other than the page itself."""
        found = []
        for e in self.events:
            if e.get('sessionId') != session:
                continue
            m, p = e['method'], e.get('params', {})
            if m == 'Runtime.exceptionThrown':
                found.append('exception: %s' % p['exceptionDetails'].get('text'))
            elif m == 'Runtime.consoleAPICalled' and p['type'] in ('error', 'warning', 'assert'):
                found.append('console %s: %s' % (p['type'], [a.get('value') for a in p['args']]))
            elif m == 'Log.entryAdded' and p['entry']['level'] in ('error', 'warning'):
                found.append('log %s: %s' % (p['entry']['level'], p['entry']['text']))
            elif m == 'Network.requestWillBeSent' and p['request']['url'] != page_url:
                found.append('request: %s' % p['request']['url'])
        return found
