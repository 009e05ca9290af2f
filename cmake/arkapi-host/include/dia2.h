// Microsoft's DIA SDK is not here: PDBReader.h only names these interfaces, and the host's reader
// that uses them is replaced by pdb_reader.cpp.
#pragma once
struct IDiaDataSource;
struct IDiaSession;
struct IDiaSymbol;
