package samples.plainapp;

/** The phrase table and the reader's place in it; wraps around at both ends. */
public class Phrases {
    private static final String[][] TABLE = {
        {"Good morning", "Guten Morgen"},
        {"Where is the station?", "Wo ist der Bahnhof?"},
        {"How much is it?", "Wie viel kostet das?"},
        {"Thank you", "Danke"},
        {"The bill, please", "Die Rechnung, bitte"},
    };

    private int index;

    public int count() {
        return TABLE.length;
    }

    public int index() {
        return index;
    }

    public String english() {
        return TABLE[index][0];
    }

    public String german() {
        return TABLE[index][1];
    }

    public void forward() {
        index = (index + 1) % TABLE.length;
    }

    public void backward() {
        index = (index + TABLE.length - 1) % TABLE.length;
    }
}
