#!/bin/sh
# Fails when any program given loads an SDL library, naming the program and the library.
status=0
for program in "$@"; do
  libraries=$(ldd "$program") || { echo "cannot list the libraries of $program"; exit 1; }
  sdl=$(printf '%s\n' "$libraries" | grep -i 'libSDL' | awk '{print $1}' | tr '\n' ' ')
  if [ -n "$sdl" ]; then
    echo "$(basename "$program") loads $sdl"
    status=1
  else
    echo "$(basename "$program"): no SDL library"
  fi
done
exit $status
