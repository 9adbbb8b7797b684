// Built only so that its target compiles a precompiled header that the tests or the program
// targets share; an executable, so that it is compiled as position-independent code like them.
int main()
{
    return 0;
}
