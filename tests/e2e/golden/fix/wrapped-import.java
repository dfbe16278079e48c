import static java.lang.Math     .max;
import java.util.     List;
import java.util.Map;

class WrappedImport {}
