# Sources of this part: filled in below.
