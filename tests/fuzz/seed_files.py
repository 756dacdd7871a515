"""Writes a fuzz target's seed inputs: the seed scripts beside this file share it.

    write_seeds("fuzz_x", {"name": b"bytes", ...})

writes each seed as a file of its name into the folder given as the script's first argument,
or else into corpus/<target>/ beside this file (made when missing).
"""

import os
import sys


def write_seeds(target, seeds):
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
