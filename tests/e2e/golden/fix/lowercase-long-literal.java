class LowercaseLongLiteral {
  long small = 10L;
  long large = 1_000L;
  long upper = 10L;
}
