#!/bin/sh
# clang 14 cannot emit the function sanitizer's metadata for coroutine frames together with
# sanitizer coverage ("Cannot represent a difference across sections"); the flag must come after
# -fsanitize=undefined, which only a compiler launcher can guarantee.
exec ccache "$@" -fno-sanitize=function
