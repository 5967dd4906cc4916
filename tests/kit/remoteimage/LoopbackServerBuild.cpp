// The image loader's tests serve pictures from the HTTP layer's own raw loopback server; each
// test folder is its own executable, so it is compiled here once more.
#include "tests/kit/net/LoopbackServer.cpp"
