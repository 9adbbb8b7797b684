// Built only so that its target compiles the precompiled header the tests share; an executable,
// so that it is compiled as position-independent executable code like the tests.
int main()
{
    return 0;
}
