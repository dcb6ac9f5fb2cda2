#!/bin/sh
# Stands in for the word processor in tests. Conversion (--convert-to FMT
# --outdir DIR FILE) copies FILE to DIR under the new suffix; editing appends
# EDITOR_DOUBLE_TEXT (default " edited") to the file, after waiting for
# EDITOR_DOUBLE_WAIT seconds.
convert=""
outdir=""
file=""
while [ $# -gt 0 ]; do
  case "$1" in
    --convert-to) convert="${2%%:*}"; shift 2 ;;
    --outdir) outdir="$2"; shift 2 ;;
    -*) shift ;;
    *) file="$1"; shift ;;
  esac
done
if [ -n "$convert" ]; then
  base=$(basename "$file"); stem="${base%.*}"
  cp "$file" "$outdir/$stem.$convert"
  exit 0
fi
sleep "${EDITOR_DOUBLE_WAIT:-0}"
printf '%s' "${EDITOR_DOUBLE_TEXT:- edited}" >> "$file"
