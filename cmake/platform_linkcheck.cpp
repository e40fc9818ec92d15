// An empty program that links all of pistoplatform (see CMakeLists.txt): the link fails when a
// platform file depends on program code.
int main()
{
    return 0;
}
