// Placeholder until the volume builder's command is written.
int main() { return 1; }
