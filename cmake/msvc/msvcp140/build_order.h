// Read before each of the STL's sources of msvcp140.dll: keeps their static initializers in the
// order they are written, as cl does.
#pragma once
// cl runs a file's initializers under "#pragma init_seg(compiler)" (or "lib") in the order the
// file declares its objects. clang gives an object that other files can name a section of its
// own for its initializer, laid out after the file's others, so cerr's constructor would run
// after _Init_cerr's, which ties cerr before it exists. A section name of the file's own, sorted
// where .CRT$XCC (.CRT$XCL) sorts, keeps clang in the written order.
#define compiler ".CRT$XCCM"
#define lib ".CRT$XCLM"
