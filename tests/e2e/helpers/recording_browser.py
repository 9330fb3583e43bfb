#!/usr/bin/env python3
"""Stands in for the user's default browser (and mail program and file manager): appends
each URI it is started with to the log file named first on its command line."""
import sys

with open(sys.argv[1], "a") as log:
    for uri in sys.argv[2:]:
        log.write(uri + "\n")
