class OctalTab {
  String s0 = "x\ty";
  String s1 = "x\ty";
  String plain = "\t \111";
}
