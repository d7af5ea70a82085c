#!/bin/sh
# The RTF reader's fuzzing: scripts/fuzz.sh rtf [SECONDS].
exec "$(dirname "$0")/fuzz.sh" rtf "$@"
