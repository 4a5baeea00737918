# prefix.sh - prefix_listing DIR: every path under DIR with its type, mode,
# link target and, for files, a checksum; sorted, for before/after checks.
# Sourced, not run.
prefix_listing() {
  (cd "$1" && find . -printf '%y %m %p -> %l\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}
