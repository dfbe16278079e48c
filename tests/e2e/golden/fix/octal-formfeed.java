class OctalFormfeed {
  String s0 = "x\fy";
  String s1 = "x\fy";
  String plain = "\f \114";
}
