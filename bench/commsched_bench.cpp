// Placeholder until the day documents of the commercial schedule land.
int main() { return 0; }
