#!/usr/bin/env bash
# Fails when a plain string or character literal of a C++ source holds a byte above 127: the program's texts are
# Windows-1252 bytes written as octal escapes (texts/README.md), and a UTF-8 letter in a literal would reach
# the user as two wrong letters. Comments may hold any letter.
#   tools/check-texts.sh [FILE-OR-FOLDER...]      (default: every C++ file of the tree)
set -u
cd "$(dirname "$0")/.." || exit 1
if [ $# -gt 0 ]; then
  mapfile -t files < <(find "$@" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.def' \))
else
  mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h' '*.c' '*.def' | grep -v -e '^build/' -e '^dist/')
fi
[ ${#files[@]} -gt 0 ] || exit 0
# A small lexer: comments are skipped, literals (raw strings too) are looked into; each finding is printed
# as FILE:LINE: TEXT.
perl -e '
  my $bad = 0;
  for my $f (@ARGV) {
    open(my $in, "<:raw", $f) or next;
    local $/;
    my $s = <$in>;
    close $in;
    my $line = 1;
    pos($s) = 0;
    while (pos($s) < length $s) {
      if ($s =~ /\G(\/\/[^\n]*)/gc || $s =~ /\G(\/\*.*?\*\/)/gcs) {
        my $c = $1; $line += ($c =~ tr/\n//);
      } elsif ($s =~ /\G((u8|u|U|L)?R"([^(\s]*)\((.*?)\)\3")/gcs
            || $s =~ /\G((u8|u|U|L)?"(?:[^"\\\n]|\\.)*")/gcs
            || $s =~ /\G((u8|u|U|L)?\x27(?:[^\x27\\\n]|\\.)*\x27)/gcs) {
        my ($lit, $prefix) = ($1, $2);
        # u8"", u"", U"" and L"" have their encoding whatever the compiler is told: only plain ones count.
        if (!defined $prefix && $lit =~ /[\x80-\xff]/) { print "$f:$line: $lit\n"; $bad = 1; }
        $line += ($lit =~ tr/\n//);
      } elsif ($s =~ /\G([A-Za-z0-9_]+|\s+|.)/gcs) {
        my $t = $1; $line += ($t =~ tr/\n//);
      }
    }
  }
  exit $bad;
' "${files[@]}"
rc=$?
if [ $rc -ne 0 ]; then
  echo "check-texts: the literals above hold letters above 127: move them to texts/ (octal escapes, texts/README.md)"
  exit 1
fi
echo "check-texts: no literal holds a byte above 127"
