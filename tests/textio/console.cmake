# tests of the console part of textio
