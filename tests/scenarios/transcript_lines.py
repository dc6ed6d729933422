"""Transcript lines as the tests compare them.

Every line ends with "pid", the process id of the run that wrote it. The
readers check that it is there, last, and (where the test knows the run's
process) that it is that run's; the events are then compared without it.
"""

import json


def read_line(text, pid=None):
    """The event of one transcript line (bytes or text), keys in order,
    without its "pid"; raises AssertionError when the line does not end with
    a process id, or with `pid` when one is given."""
    if isinstance(text, bytes):
        text = text.decode("utf-8")
    pairs = json.loads(text, object_pairs_hook=list)
    last_key, last_value = pairs[-1] if pairs else (None, None)
    if last_key != "pid" or type(last_value) is not int or last_value <= 0:
        raise AssertionError("the line does not end with the run's pid: %r" % text)
    if pid is not None and last_value != pid:
        raise AssertionError("the line names run %d, not %d: %r" % (last_value, pid, text))
    return dict(pairs[:-1])


def line_pid(text):
    """The process id that ends the transcript line `text`."""
    if isinstance(text, bytes):
        text = text.decode("utf-8")
    pairs = json.loads(text, object_pairs_hook=list)
    read_line(text)
    return pairs[-1][1]
