class SyntaxError {
  long before = 1L;

  void f() {
    foo(1,, 2);
  }

  long after = 2l;
}
