# The game's files as a busy board has them, for bench/run and bench/hot-code
# (sourced by both).

# A busy LORD's module list of $1 lines: pairs of other modules' command and
# name lines.
module_list() {
  awk -v n="$1" 'BEGIN {
    for (k = 0; k < n; k++) {
      if (k % 2 == 0) printf "C:\\DOORS\\LORD\\IGMS\\MOD%03d\\MOD%03d.EXE * C:\\DOORS\\LORD\\\r\n", k / 2, k / 2
      else printf "`%%Tale %03d `0of the forest\r\n", (k - 1) / 2
    }
  }'
}

# The game's activity log of $1 lines, about 60 bytes a line.
activity_log() {
  awk -v n="$1" 'BEGIN {
    for (k = 1; k <= n; k++)
      printf "`2Day %5d: `0Player %04d `2won `%%%d `2gold at the tables.\r\n", int(k / 100) + 1, k % 997, (k * 37) % 100000
  }'
}
