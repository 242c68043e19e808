/* An encoder that does nothing: the program's whole-process write, with the
   encoder's own work left out.  The file to tag is there beforehand. */
int main(void) { return 0; }
