// /help: the help guide, open to everyone.
import { HelpView } from '../../help/HelpView';

export default function HelpPage() {
  return (
    <main data-page="HelpPage">
      <HelpView />
    </main>
  );
}
