"""Runs the code examples of one page of the manual (README.md or docs/*.md).

    run_doc_examples.py REPO BUILD PAGE

How the page's fenced blocks are read:

- ```sh, ```octave and ```python blocks are run; ```text blocks (outputs) and
  blocks of any other tag (```matlab, ```cmake without a file line) are
  shown only. A fence without a tag is refused, so that no example escapes.
- A run block right after the line `<!-- docs-test: skip WHY -->` is shown
  only (commands that install, rebuild or need a cluster: WHY says which test
  covers them instead).
- A ```cpp or ```cmake block whose first line is a comment naming a relative
  file (`// app/main.cpp`, `# app/CMakeLists.txt`) is written to that file
  before anything runs; the page's sh blocks then build and run it, as the
  page tells its reader to. A ```cpp block without such a line is refused.
- A ```text block right after the line `<!-- docs-test: expect -->` is the
  output of the run block before it: its lines must appear in that output in
  their order (other lines may come between; `...` in a line stands for any
  text, a line `...` alone for nothing in particular).

Where they run: a fresh temporary folder whose path holds a space, made to
look like the checkout's root as the manual's reader sees it after
`bash scripts/build.sh`: a symbolic link to each of the checkout's top-level
entries and `build` linked to the build under test, so that `build/bin/svmh`,
`data/dax_y.txt` and `addpath('build/mex')` work as typed while every file an
example writes lands in the temporary folder. Python imports the package from
`build/python` (PYTHONPATH, as the manual says for the build tree), and
matplotlib draws without a display (MPLBACKEND=Agg).

The blocks of one language run in the page's order as one script, in one
process (a Python session continues from block to block: each top-level
statement runs as at the interpreter's prompt, so an expression alone prints
its value, as the pages show); the languages run one after another in the
order of their first block. sh runs under `bash -e -o pipefail`, Octave as
`octave-cli -q --no-init-file --no-site-file --no-history SCRIPT`, Python
under this script's own interpreter (Debian's /usr/bin/python3).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

RUN = ("sh", "octave", "python")
FILE_TAGS = ("cpp", "cmake")
MARK = "@@svmh-doc-block {}@@"
FILE_LINE = re.compile(r"^\s*(?://|#)\s*([A-Za-z0-9_.][A-Za-z0-9_./-]*)\s*$")


class Block:
    def __init__(self, tag, line, text, skip, expect):
        self.tag, self.line, self.text, self.skip, self.expect = tag, line, text, skip, expect


def read_blocks(page_text, page):
    """The page's fenced blocks, each with its tag, first line and markers."""
    lines = page_text.split("\n")
    blocks, i, previous = [], 0, ""
    while i < len(lines):
        m = re.match(r"^(\s*)```(.*)$", lines[i])
        if not m:
            if lines[i].strip():
                previous = lines[i].strip()
            i += 1
            continue
        indent, tag = len(m.group(1)), m.group(2).strip()
        if not tag:
            sys.exit(f"{page}:{i + 1}: a fenced block without a tag (sh, octave, python, cpp, text, ...)")
        start, body = i + 1, []
        i += 1
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append(lines[i][indent:] if lines[i][:indent].strip() == "" else lines[i])
            i += 1
        if i == len(lines):
            sys.exit(f"{page}:{start}: a fenced block that never ends")
        skip = previous.startswith("<!-- docs-test: skip")
        expect = previous == "<!-- docs-test: expect -->"
        blocks.append(Block(tag, start + 1, "\n".join(body) + "\n", skip, expect))
        previous = "```"
        i += 1
    return blocks


def sh_script(blocks):
    parts = []
    for b in blocks:
        parts.append(f"printf '\\n{MARK.format(b.line)}\\n'\n{b.text}")
    return "".join(parts)


def octave_script(blocks):
    parts = []
    for b in blocks:
        parts.append(f"printf('\\n{MARK.format(b.line)}\\n'); fflush(stdout);\n{b.text}")
    return "".join(parts)


def python_script(blocks, page):
    # Each statement as at the prompt ('single'), with the page's line numbers
    # in tracebacks.
    sources = [(b.line, b.text) for b in blocks]
    return f"""import ast, sys
_blocks = {sources!r}
_ns = {{"__name__": "__main__"}}
for _line, _text in _blocks:
    print("\\n" + {MARK!r}.format(_line), flush=True)
    _tree = ast.parse(_text, {page!r})
    ast.increment_lineno(_tree, _line - 1)
    for _stmt in _tree.body:
        exec(compile(ast.Interactive([_stmt]), {page!r}, "single"), _ns)
    sys.stdout.flush()
    sys.stderr.flush()
"""


def command(tag, script):
    if tag == "sh":
        return ["bash", "-e", "-o", "pipefail", script]
    if tag == "octave":
        return ["octave-cli", "-q", "--no-init-file", "--no-site-file", "--no-history", script]
    return [sys.executable, "-u", script]


def outputs_by_block(output):
    """The output of each block, by the block's first line in the page."""
    found, current = {}, None
    for line in output.split("\n"):
        m = re.fullmatch(r"@@svmh-doc-block (\d+)@@", line.strip())
        if m:
            current = int(m.group(1))
            found[current] = []
        elif current is not None:
            found[current].append(line.rstrip())
    return found


def expected_in(expected, got):
    """The first expected line not found in order in got, or None."""
    at = 0
    for want in expected.split("\n"):
        want = want.rstrip()
        if not want or want == "...":
            continue
        pattern = re.compile(".*".join(re.escape(p) for p in want.split("...")))
        while at < len(got) and not pattern.fullmatch(got[at]):
            at += 1
        if at == len(got):
            return want
        at += 1
    return None


def checkout_view(repo, build, where):
    for entry in sorted(os.listdir(repo)):
        if entry in (".git", "build") or entry.startswith("build-"):
            continue
        os.symlink(os.path.join(repo, entry), os.path.join(where, entry))
    os.symlink(build, os.path.join(where, "build"))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: run_doc_examples.py REPO BUILD PAGE")
    repo, build, page = (os.path.abspath(a) for a in sys.argv[1:])
    name = os.path.relpath(page, repo)
    with open(page, encoding="utf-8") as f:
        blocks = read_blocks(f.read(), name)
    failures = []
    for i, b in enumerate(blocks):
        if b.expect and (b.tag != "text" or i == 0 or blocks[i - 1].tag not in RUN
                         or blocks[i - 1].skip):
            sys.exit(f"{name}:{b.line}: an expected output must be a text block after a run block")
        if b.tag == "cpp" and not FILE_LINE.match(b.text.split("\n")[0]):
            sys.exit(f"{name}:{b.line}: a cpp block must name its file on its first line")
    runs = [b for b in blocks if b.tag in RUN and not b.skip]
    if not runs:
        print(f"{name}: no example to run")
        return
    where = tempfile.mkdtemp(prefix="svmh docs ")
    try:
        checkout_view(repo, build, where)
        for b in blocks:
            m = FILE_LINE.match(b.text.split("\n")[0])
            if b.tag in FILE_TAGS and m and not b.skip:
                path = os.path.join(where, m.group(1))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(b.text)
        env = dict(os.environ, PYTHONPATH=os.path.join(build, "python"), MPLBACKEND="Agg")
        env.pop("DISPLAY", None)
        order = []
        for b in runs:
            if b.tag not in order:
                order.append(b.tag)
        for tag in order:
            mine = [b for b in runs if b.tag == tag]
            script = os.path.join(where, {"sh": "page_examples.sh", "octave": "page_examples.m",
                                          "python": "page_examples.py"}[tag])
            text = {"sh": sh_script, "octave": octave_script,
                    "python": lambda bs: python_script(bs, name)}[tag](mine)
            with open(script, "w", encoding="utf-8") as f:
                f.write(text)
            run = subprocess.run(command(tag, script), cwd=where, env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                 errors="replace")
            got = outputs_by_block(run.stdout)
            if run.returncode != 0:
                last = max(got) if got else mine[0].line
                failures.append(f"{name}:{last}: the {tag} block starting here failed "
                                f"(exit {run.returncode}):\n" + "\n".join(got.get(last, [run.stdout])))
                continue
            for i, b in enumerate(blocks):
                if b.expect and blocks[i - 1] in mine:
                    missing = expected_in(b.text, got.get(blocks[i - 1].line, []))
                    if missing is not None:
                        failures.append(f"{name}:{b.line}: the output of the block at line "
                                        f"{blocks[i - 1].line} lacks the line\n  {missing}\n"
                                        "it printed:\n" + "\n".join(got.get(blocks[i - 1].line, [])))
            print(f"{name}: {len(mine)} {tag} block(s) ran")
    finally:
        shutil.rmtree(where, ignore_errors=True)
    if failures:
        print("\n\n".join(failures), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
