// A program that holds every object of one layer library (linked whole) and
// nothing of the layers above it: it links only if the layer calls nothing
// that a higher layer defines.
int main() { return 0; }
