// Program entry: fills the platform host with the real services and runs the shell.
int main() { return 0; }
