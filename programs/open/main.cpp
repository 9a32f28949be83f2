// Creates the data files of a new data folder with their default records.
int main() { return 0; }
