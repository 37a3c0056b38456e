# cmake -DTABLE=FROM -DLINE=N -DOUTPUT=TO -P duplicate-line.cmake: writes the
# table with line N (from 1) twice, as `sed Np` does, for the example of a
# line twice.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${TABLE} lines)
math(EXPR index "${LINE} - 1")
list(GET lines ${index} line)
list(INSERT lines ${index} "${line}")
list(JOIN lines "\n" text)
file(WRITE ${OUTPUT} "${text}\n")
