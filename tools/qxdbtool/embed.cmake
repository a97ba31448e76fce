# Writes the error-text table IN as a C++ raw string literal into OUT.
file(READ ${IN} content)
file(WRITE ${OUT} "R\"qxerrtexts(${content})qxerrtexts\"\n")
