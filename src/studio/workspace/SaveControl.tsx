// The save control over the editor: hidden while the file is clean.
import { useTranslation } from 'react-i18next';
import { Button, CheckIcon } from '../../components/kit';
import { saveShortcut } from './format';

export function SaveControl({ dirty, saved, saving, onSave }: { dirty: boolean; saved: boolean; saving: boolean; onSave: () => void }) {
  const { t } = useTranslation('studio');
  if (saved && !dirty) {
    return (
      <span className="flex items-center gap-1 px-3 text-xs text-success" data-testid="save-state">
        <CheckIcon /> {t('codeEditor.saved', 'Saved')}
      </span>
    );
  }
  if (!dirty) return null;
  const shortcut = saveShortcut();
  return (
    <span className="flex items-center gap-2 px-2 text-xs" data-testid="save-state">
      <span className="text-attention">{t('codeEditor.unsavedChanges', 'Unsaved changes')}</span>
      <Button
        size="sm"
        variant="primary"
        loading={saving}
        onClick={onSave}
        title={t('codeEditor.saveTitle', 'Save this file ({{shortcut}})', { shortcut })}
      >
        {t('codeEditor.save', 'Save')} <span className="opacity-60">{shortcut}</span>
      </Button>
    </span>
  );
}
