# tests of the files part of textio
