#pragma once
// An area's operations are the rows of a table beside its interface (clocks_and_templates.def
// beside clocks_and_templates.hpp), one row an operation under the comment that is its
// contract:
//
//   NUV_OPERATION(name, (result), (parameters) qualifiers, (read-only answer), (MySQL answer))
//
// The interface declares each row (catalog/read_only_operations.inc) as a virtual function whose
// body is the read-only answer:
// what a catalog with no database behind it gives (the in-memory catalog and the tests'
// areas override what they serve). The MySQL area (catalog/mysql/<m>_db/<area>_db.cpp)
// overrides each row with its MySQL answer, a call of the module function that holds the
// statements, over the backend context `backend_`. Adding an operation is its row here and
// its function in the module's folder; the compiler checks that the three agree.

// Parentheses keep the commas of a type or an expression inside one column.
#define NUV_UNPARENTHESIZED(...) __VA_ARGS__

#define NUV_READ_ONLY_OPERATION(name, result, parameters, read_only, mysql) \
    virtual NUV_UNPARENTHESIZED result name parameters { return NUV_UNPARENTHESIZED read_only; }

#define NUV_MYSQL_OPERATION(name, result, parameters, read_only, mysql) \
    NUV_UNPARENTHESIZED result name parameters override { return NUV_UNPARENTHESIZED mysql; }
