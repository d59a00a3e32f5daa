// Holds the code slot of the studio until the code workspace fills it.
import { useStudioText } from '../../studio/layout/texts';

export function CodePlaceholder() {
  const tx = useStudioText();
  return (
    <div data-testid="code-placeholder" className="flex h-full items-center justify-center p-6 text-sm text-neutral-500">
      {tx('layout.codeSoon', 'The code workspace opens here.')}
    </div>
  );
}
