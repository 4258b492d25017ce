# Tests of this part: korvane_add_test(...).
