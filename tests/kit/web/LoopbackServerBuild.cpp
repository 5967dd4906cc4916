// The web view's tests serve pages from the HTTP layer's own raw loopback server; each test
// folder is its own executable, so it is compiled here once more.
#include "tests/kit/net/LoopbackServer.cpp"
