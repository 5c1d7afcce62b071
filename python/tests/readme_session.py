"""Runs the Python session of the README's "From Python" (its blocks of kind pycon) as a doctest,
from the source folder, with whichever nlnm_rms the interpreter imports: every line it shows
must be what it gives.

    python3 readme_session.py README.md

Its folder holds no nlnm_rms, so that the module tried is the one installed or on PYTHONPATH.
"""

import doctest
import os
import sys


def session(readme):
    """The session's lines: every block of kind pycon (```pycon ... ```), in order, as one."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    block = []
    inside = False
    for line in lines:
        if not inside and line.strip() == "```pycon":
            inside = True
        elif inside and line.strip() == "```":
            inside = False
        elif inside:
            block.append(line)
    return "\n".join(block) + "\n"


def run_session(readme):
    """The examples tried and failed, run in the README's folder, where its paths lead."""
    readme = os.path.abspath(readme)
    text = session(readme)
    test = doctest.DocTestParser().get_doctest(text, {}, "From Python", readme, 0)
    runner = doctest.DocTestRunner()
    here = os.getcwd()
    os.chdir(os.path.dirname(readme))
    try:
        runner.run(test)
    finally:
        os.chdir(here)
    failed, tried = runner.summarize(verbose=False)
    return tried, failed


if __name__ == "__main__":
    tried, failed = run_session(sys.argv[1])
    print(f"{tried} examples, {failed} failed")
    sys.exit(1 if failed or tried == 0 else 0)
