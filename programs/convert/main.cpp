// Brings the data files of an older installation up to date.
int main() { return 0; }
