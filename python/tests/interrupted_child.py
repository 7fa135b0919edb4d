"""Runs a child interpreter until it prints "sampling", interrupts it with
SIGINT, and returns how long it took to say "interrupted" and what it said
after that, so that a test can pin both."""

import os
import signal
import subprocess
import sys
import textwrap
import time


def interrupt_child(code, wait=1.0):
    """The child prints "sampling", then "interrupted <time.monotonic()>" when
    KeyboardInterrupt reaches it, then one more line. Returns (seconds from the
    signal to "interrupted", the next line's words, the exit status)."""
    proc = subprocess.Popen([sys.executable, "-c", textwrap.dedent(code)], stdout=subprocess.PIPE,
                            text=True, env=os.environ)
    try:
        assert proc.stdout.readline().strip() == "sampling"
        time.sleep(wait)
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        line = proc.stdout.readline().split()
        assert line and line[0] == "interrupted", line
        after = proc.stdout.readline().split()
        return float(line[1]) - sent, after, proc.wait(timeout=30)
    finally:
        proc.kill()
