class OctalBackslash {
  String s0 = "x\\y";
  String plain = "\\ \34";
}
