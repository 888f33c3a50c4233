// every command, every bitmap kind, odd sizes for --any-size
$spritename every $type facing_upright
$texture indexalpha
$sync
$beamlength 0.75
$load rle.bmp
$groupstart
$frame 0 0 8 8 0.3 4 -4
$load top.bmp
$frame 8 0 16 8 1e-3
$groupend
$load "small.bmp"   ; sixteen colours
$frame 0 0 16 16
$spritename odd
$load wide.bmp
$frame 3 1 261 7 0.2 -1 2
$frame 0 0 8 8
