#include <cstdio>
int main() { std::fprintf(stderr, "thinserver: not built yet\n"); return 1; }
