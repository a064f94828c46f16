"""What the table generators share: their output, written to its file or, with --check,
compared with the committed one."""
import io
import os
import sys


class Output(io.StringIO):
    """The generated text: written to `path`, or with `check` compared with what it holds
    (exit 1 naming the file when they differ)."""

    def __init__(self, path, root, check):
        super().__init__()
        self.path = path
        self.root = root
        self.check = check

    def __exit__(self, *exc):
        text = self.getvalue()
        if exc[0] is None:
            if self.check:
                try:
                    with open(self.path, encoding='utf-8', newline='') as old:
                        same = old.read() == text
                except OSError:
                    same = False
                if not same:
                    sys.exit('%s is not what %s generates: run it and commit the result'
                             % (os.path.relpath(self.path, self.root), os.path.basename(sys.argv[0])))
            else:
                with open(self.path, 'w', encoding='utf-8', newline='\n') as out:
                    out.write(text)
        return super().__exit__(*exc)
