"""Types lines into an interactive shell on a pseudo-terminal, one at a time.
Usage: python3 type_keys.py [--screen FILE] PROMPT MARK RESULT KEYS... -- COMMAND...
COMMAND is started on a terminal and each KEYS typed once it shows PROMPT.
The command typed prints MARK when it ran: the file RESULT (what it wrote)
is then renamed RESULT.<n>, n counting KEYS from 1. A line that does not run
within half a minute (left in an open quote, say) is given up with Ctrl-C
and leaves no RESULT.<n>. Then "exit" is typed.
With --screen, all the terminal showed (lists of candidates among it) is
written to FILE at the end.
Status 0 when the shell ended; 1, with what the terminal showed last, when
it showed no prompt or did not end."""
import os
import pty
import select
import sys
import time


class Terminal:
    def __init__(self, command):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvp(command[0], command)
        self.shown = b''
        self.seen = 0  # what is waited for must show after this point
        self.ended = False

    def wait_for(self, text, seconds):
        """True once `text` (None: the end of the shell) shows after what was
        seen; False when it does not within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            if text is None and self.ended:
                return True
            at = -1 if text is None else self.shown.find(text, self.seen)
            if at >= 0:
                self.seen = at + len(text)
                return True
            left = deadline - time.monotonic()
            if self.ended or left <= 0:
                return False
            ready, _, _ = select.select([self.fd], [], [], min(left, 1))
            if ready:
                try:
                    data = os.read(self.fd, 4096)
                except OSError:  # Linux says EIO on the master once the shell ended
                    data = b''
                self.shown += data
                self.ended = not data

    def type(self, keys):
        os.write(self.fd, keys)
        self.seen = len(self.shown)


def main():
    args = sys.argv[1:]
    screen = None
    if args[0] == '--screen':
        screen, args = args[1], args[2:]
    split = args.index('--')
    prompt, mark, result = args[0].encode(), args[1].encode(), args[2]
    lines, command = args[3:split], args[split + 1:]
    terminal = Terminal(command)
    for n, keys in enumerate(lines + ['exit\r'], 1):
        if not terminal.wait_for(prompt, 60):
            break
        terminal.type(keys.encode())
        if n > len(lines):
            terminal.wait_for(None, 60)
        elif terminal.wait_for(mark, 30):
            if os.path.exists(result):
                os.rename(result, '%s.%d' % (result, n))
        else:
            terminal.type(b'\x03')
    if screen:
        with open(screen, 'wb') as f:
            f.write(terminal.shown)
    if not terminal.ended:
        os.kill(terminal.pid, 9)
        os.waitpid(terminal.pid, 0)
        sys.stderr.write('the shell did not end; it showed %r\n' % terminal.shown[-2000:])
        return 1
    os.waitpid(terminal.pid, 0)
    return 0


sys.exit(main())
