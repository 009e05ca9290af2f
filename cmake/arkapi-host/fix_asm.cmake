# Copies the host's version_asm.asm with each `jmp mProcs[...]` written `jmp qword ptr mProcs[...]`.
file(READ ${IN} _text)
string(REGEX REPLACE "jmp[ \t]+mProcs" "jmp qword ptr mProcs" _text "${_text}")
file(WRITE ${OUT} "${_text}")
