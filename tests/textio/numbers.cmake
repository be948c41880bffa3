# tests of the numbers part of textio
